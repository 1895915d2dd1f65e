// parcon: the port console with the profile of the parallel ports.
#include "port_tool.h"

int main(int argc, char** argv) {
    return zarvo::console::RunPortTool(argc, argv, zarvo::console::kParconProfile);
}
