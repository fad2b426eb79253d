// A call up the layers, declared by hand instead of included.
int High();

int Low() { return High() + 1; }
