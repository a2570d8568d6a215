// Defined in the top folder.
int fixtureTable[2] = {1, 2};
