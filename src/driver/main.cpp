/*
 * Program entry: passes the arguments to romcast_main and returns its status.
 */
#include "driver/driver.h"

int main(int argc, char **argv) {
    return romcast_main(argc, argv);
}
