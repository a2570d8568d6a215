// Defined in the lowest folder: any folder may use it.
int fixtureBelow() { return 1; }
