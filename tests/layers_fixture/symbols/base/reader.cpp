// Uses one symbol from below (allowed) and one from the folder above (refused).
int fixtureBelow();
extern int fixtureTable[2];
int fixtureRead() { return fixtureBelow() + fixtureTable[1]; }
