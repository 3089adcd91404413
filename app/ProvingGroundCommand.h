#pragma once

#include <ostream>
#include <string>
#include <vector>

/// `drivesim proving-ground [--json] [--car TEMPLATE] [--content DIR]`: runs the standard
/// manoeuvres on a flat test ground and a 15 % slope for a car and prints its figures.
/// Returns 0, or 2 for bad arguments or a car that cannot be read.
int runProvingGroundCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
