// The vibration tests run on Qt's offscreen platform with one application
// object and the program's resources.

#include "platform/resource.h"
#include "support/qt_main.h"

int main(int argc, char** argv) {
    return support::RunQtTests(argc, argv, RegisterProgramResources);
}
