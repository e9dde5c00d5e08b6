// The window tests' shared precompiled Qt headers are built with this target; the test
// programs reuse them instead of building one copy each.
