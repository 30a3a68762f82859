// Dialog template of the mode selection dialog.

void RegisterVibrationDialogs();

void RegisterVibrationDialogs() {}
