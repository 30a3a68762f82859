// Dialog templates of the option dialogs.

void RegisterOptionDialogs();

void RegisterOptionDialogs() {}
