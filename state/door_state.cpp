/*
 * Gives the header's extern its single definition, with the members' default values.
 */
#include "state/door_state.h"

DoorState door;
