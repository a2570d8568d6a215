/* A library that another fixture library needs; the test leaves it out of reach. */
__attribute__((visibility("default"))) int doctorFixtureDependency(void) { return 1; }
