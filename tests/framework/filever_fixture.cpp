// A program that does nothing; the build gives it a version section or none.
int main() {
    return 0;
}
