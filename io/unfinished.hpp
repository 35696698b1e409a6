// What a run has begun to write and not yet put in place: the temporary
// files of WholeFile and the scratch folders of tesselbin. A run that a
// signal ends (SIGINT from ^C, SIGTERM from a scheduler, SIGHUP from a closed
// terminal) removes them, then ends by that signal, so that the shell and the
// scheduler see the status they expect.
//
// The signals are blocked in every thread and taken by one thread of their
// own (sigwait), which may then do what a signal handler may not: lock, and
// remove a folder with all it holds. Once it has begun, nothing more is made
// or put in place (each waits for the lock it holds until the process ends),
// so that a run ends with every output either in place or absent.
#pragma once

#include <string>

namespace tessel {

// Blocks the signals and starts their thread. Called first in main, before
// any other thread starts: the threads started later inherit the blocked
// signals, and one started before would take a signal itself and end the run
// without removing anything.
void removeUnfinishedOnSignals();

// A path removed on a signal while this object lives: a file, or a folder
// with all it holds.
class UnfinishedPath {
 public:
  UnfinishedPath() = default;
  ~UnfinishedPath() { release(); }
  UnfinishedPath(const UnfinishedPath&) = delete;
  UnfinishedPath& operator=(const UnfinishedPath&) = delete;

  // Removed on a signal from now on. Made under a SignalsWait together with
  // the path itself, a path is never left unlisted.
  void list(std::string path);
  // No longer removed on a signal (it was put in place, or removed).
  void release();

 private:
  std::string path_;
  bool listed_ = false;
};

// While one lives, a signal waits: for making a file that would otherwise
// appear in a folder just removed, and for the steps that put a run's outputs
// in place, which a signal must find all done or none begun. May be nested.
class SignalsWait {
 public:
  SignalsWait();
  ~SignalsWait();
  SignalsWait(const SignalsWait&) = delete;
  SignalsWait& operator=(const SignalsWait&) = delete;
};

}  // namespace tessel
