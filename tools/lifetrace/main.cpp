// tumblefur-lifetrace: reads life commands from standard input, one per line, and prints the life as one
// JSON line after each. An unknown command ends the run with status 2.

#include "LifeTrace.h"

#include <iostream>
#include <string>

int main()
{
    std::ios::sync_with_stdio(false);
    PetLife life;
    std::string line;
    long lineNumber = 0;
    while (std::getline(std::cin, line)) {
        ++lineNumber;
        if (!LifeTrace::isCommand(line))
            continue;
        if (!LifeTrace::apply(life, line)) {
            std::cout.flush();
            std::cerr << "tumblefur-lifetrace: line " << lineNumber << ": unknown command: " << line << '\n';
            return 2;
        }
        std::cout << LifeTrace::json(life) << '\n';
    }
    std::cout.flush();
    return std::cout ? 0 : 1;
}
