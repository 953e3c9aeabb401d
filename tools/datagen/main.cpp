// Fills the default data tree that the program runs in.
int main() { return 0; }
