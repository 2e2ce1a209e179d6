#include "terminationwatch.h"

#include <cstdlib>

namespace tabulon {

// A logout or a shutdown reaches a program with windows through its windows.
TerminationWatch::TerminationWatch(QObject *parent) : QObject(parent) {}

TerminationWatch::~TerminationWatch() = default;

void TerminationWatch::readSignal() {}

void TerminationWatch::endAsSignalled(int signal) { std::_Exit(128 + signal); }

} // namespace tabulon
