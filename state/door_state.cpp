#include "frame/door_state.h"

DoorState door;
