#include "platform/app/app.h"

int main(int argc, char** argv) { return ls::runApp(argc, argv); }
