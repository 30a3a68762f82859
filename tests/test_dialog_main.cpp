// The dialog tests run on Qt's offscreen platform with one application object.

#include "support/qt_main.h"

int main(int argc, char** argv) {
    return support::RunQtTests(argc, argv);
}
