// Entry point of tamsel. The option table and run driver are not built yet:
// until they are, the program only explains itself.
#include <iostream>
#include <string>

int main(int argc, char** argv) {
	std::string const name = "tamsel";
	if (argc == 2 && std::string(argv[1]) == "-help") {
		std::cout << name << ": genome-wide association testing of genotype files against sample phenotypes.\n"
		          << "Usage: " << name << " <options>\n";
		return 0;
	}
	std::cerr << "!! Error: the command line of " << name << " is not available in this build yet; run with -help.\n";
	return 255;
}
