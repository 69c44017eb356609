// The program of a library's link check: it only has to link.
int main() { return 0; }
