// The build's include check, run by CMake itself on a small project of
// three libraries that uses the build's own cmake/layers.cmake: a file
// reaching past what its library declares fails the configure, and the
// message names the file, the include and the libraries it may include.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/scratch_dir.h"

namespace {

// low <- mid <- high; each case says what mid declares and what the
// sources include.
struct Layout {
  std::string midDeclares;  // what mid's zelkvon_library call says after its sources
  std::string midHeader;    // the includes of mid/mid.h
  std::string highSource;   // the includes of high/high.cpp
};

CommandRun Configure(const ScratchDir& dir, const Layout& layout) {
  for (const char* folder : {"cmake", "low", "mid", "high"}) {
    std::filesystem::create_directories(dir.Path(folder));
  }
  dir.WriteFile("CMakeLists.txt",
                "cmake_minimum_required(VERSION 3.20)\n"
                "project(fixture LANGUAGES CXX)\n"
                "include(" ZELKVON_SOURCE_DIR
                "/cmake/layers.cmake)\n"
                "add_subdirectory(low)\n"
                "add_subdirectory(mid)\n"
                "add_subdirectory(high)\n"
                "zelkvon_check_includes()\n");
  dir.WriteFile("cmake/link_check.cpp", "int main() { return 0; }\n");
  dir.WriteFile("low/CMakeLists.txt", "zelkvon_library(f_low SOURCES low.cpp)\n");
  dir.WriteFile("low/low.h", "#pragma once\nint Low();\n");
  dir.WriteFile("low/low.cpp", "#include \"low/low.h\"\nint Low() { return 1; }\n");
  dir.WriteFile("mid/CMakeLists.txt",
                "zelkvon_library(f_mid SOURCES mid.cpp " + layout.midDeclares + ")\n");
  dir.WriteFile("mid/mid.h", "#pragma once\n" + layout.midHeader + "int Mid();\n");
  dir.WriteFile("mid/mid.cpp",
                "#include \"mid/mid.h\"\n#include \"low/low.h\"\nint Mid() { return Low(); }\n");
  dir.WriteFile("high/CMakeLists.txt", "zelkvon_library(f_high SOURCES high.cpp DEPENDS f_mid)\n");
  dir.WriteFile("high/high.cpp", layout.highSource + "int High() { return 2; }\n");
  return RunCommand({{ZELKVON_CMAKE, "-S", dir.Path(""), "-B", dir.Path("build"),
                      "-DCMAKE_CXX_COMPILER=" ZELKVON_CXX_COMPILER},
                     "",
                     {},
                     false,
                     120});
}

// CMake wraps its messages: compare with every run of blanks as one space.
std::string Flat(const std::string& text) {
  return std::regex_replace(text, std::regex("\\s+"), " ");
}

}  // namespace

TEST(IncludeCheck, AFileMayIncludeOnlyWhatItsLibraryDeclares) {
  struct Case {
    const char* name;
    Layout layout;
    std::vector<std::string> told;  // empty: the configure passes
  };
  const std::string low = "#include \"low/low.h\"\n";
  const std::string mid = "#include \"mid/mid.h\"\n";
  const Case cases[] = {
      {"each library includes what it declares", {"DEPENDS f_low", "", mid}, {}},
      {"a header includes its PUBLIC dependency", {"PUBLIC f_low DEPENDS f_low", low, mid}, {}},
      {"a dependency's dependency",
       {"DEPENDS f_low", "", mid + low},
       {"high/high.cpp includes \"low/low.h\" (of f_low)", "DEPENDS on: f_mid"}},
      {"a header exposes a PRIVATE dependency",
       {"DEPENDS f_low", low, mid},
       {"mid/mid.h includes \"low/low.h\" (of f_low)", "a header of f_mid",
        "declares PUBLIC: (none)"}},
      {"a folder that is no library",
       {"DEPENDS f_low", "", mid + "#include \"other/other.h\"\n"},
       {"high/high.cpp includes \"other/other.h\" (of no library)"}},
      {"PUBLIC that no header includes",
       {"PUBLIC f_low DEPENDS f_low", "", mid},
       {"f_mid declares f_low PUBLIC, but no header in mid/ includes it"}},
      {"PUBLIC outside DEPENDS",
       {"PUBLIC f_low", low, mid},
       {"f_mid: f_low is PUBLIC but not among its DEPENDS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const CommandRun run = Configure(dir, c.layout);
    if (c.told.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      continue;
    }
    EXPECT_NE(run.status, 0);
    const std::string err = Flat(run.err);
    for (const std::string& part : c.told) EXPECT_NE(err.find(part), std::string::npos) << err;
  }
}
