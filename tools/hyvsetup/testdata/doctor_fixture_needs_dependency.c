/* A library with a dependency the loader cannot find (no run path points at it). */
int doctorFixtureDependency(void);
__attribute__((visibility("default"))) int doctorFixtureNeedsDependency(void) { return doctorFixtureDependency(); }
