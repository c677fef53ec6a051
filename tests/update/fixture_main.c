/* A program that exists only to carry a resource for the version tests. */
int main(void) { return 0; }
