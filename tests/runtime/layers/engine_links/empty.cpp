// A layer's source for a configuration that never builds.
