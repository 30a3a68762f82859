# Tests of this area: kelvane_test(name SOURCES ... LIBS ...).
