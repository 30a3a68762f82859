// The option dialog tests run on Qt's offscreen platform with one application
// object and the program's dialog templates.

#include "settings/option.h"
#include "support/qt_main.h"

int main(int argc, char** argv) {
    return support::RunQtTests(argc, argv, RegisterOptionDialogs);
}
