#include "sysop/chat.h"

void SysopChat() {}
