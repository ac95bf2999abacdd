/*
 * Defines the program's entry point, which hands control to BrimvaleApp.
 */
#include "app/BrimvaleApp.h"

wxIMPLEMENT_APP(BrimvaleApp);
