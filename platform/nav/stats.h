#pragma once
// The text of the `nav` console command: the bake, then one line per agent.
#include <string>

namespace vd::nav {

class NavMesh;
class Agents;

std::string report(const NavMesh& mesh, const Agents& agents);

}  // namespace vd::nav
