// The demo project's command line: make-demo DIR [START_PAGE] [--packed] [--news-url URL]
// [--filler N] writes the story into DIR/data and its timetable into DIR/layout.json and
// DIR/demo.input; --filler N adds N one-byte members to the packed game.dat.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

#include "fixture/demo_project.h"

int main(int argc, char** argv) {
  vorn::fixture::DemoOptions options;
  std::string dir;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--packed") {
      options.packed = true;
    } else if (argument == "--news-url" && i + 1 < argc) {
      options.news_url = argv[++i];
    } else if (argument == "--filler" && i + 1 < argc) {
      options.filler_members = std::atoi(argv[++i]);
    } else if (argument.rfind("--", 0) == 0) {
      dir.clear();
      break;
    } else if (dir.empty()) {
      dir = argument;
    } else if (options.start_page.empty()) {
      options.start_page = argument;
    } else {
      dir.clear();
      break;
    }
  }
  if (dir.empty()) {
    std::cerr << "usage: make-demo DIR [START_PAGE] [--packed] [--news-url URL] [--filler N]\n";
    return 2;
  }
  try {
    vorn::fixture::WriteDemoProject(dir, options);
  } catch (const std::exception& failure) {
    std::cerr << "make-demo: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
