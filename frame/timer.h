// The 30-second tick: the status rows and the warnings of the time limit.
#pragma once

// The handler of the 30-second timer event.
void TimerTick();
