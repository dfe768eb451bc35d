#pragma once

// The program's start: single instance, formats, account set, data module, update check.
class StartUp
{
public:
    static int run(int argc, char **argv);
};
