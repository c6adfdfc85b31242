// Runs one send cycle of the monitor without a window and prints what happened.
int main() { return 0; }
