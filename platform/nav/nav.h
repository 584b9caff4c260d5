#pragma once
// Navigation: a tiled navigation mesh baked in the background, path queries, and walking agents.
//
//   NavMesh mesh;
//   mesh.bake(geometry);          // returns at once; worker threads build the tiles
//   Agents agents(mesh);
//   AgentId ghost = agents.add(spawn, {.max_speed = 7, .acceleration = 20});
//   agents.set_destination(ghost, player);   // fine before the bake is done: pending() until then
//   each frame:  agents.update(1 / 60.f);    // adds finished tiles, searches routes, walks
//   loading screen or test:  mesh.wait();    // blocks until every tile is in
//
//   PathFinder finder(mesh);
//   Path path = finder.find_path(a, b);      // corners and polygons; Complete, Partial or Failed
//   finder.begin(a, b); while (finder.step(2048) == PathStatus::InProgress) {...}  path = finder.result();
//
//   report(mesh, agents)          // the `nav` console command's text
//
// Geometry is static boxes (the floor is a thin one); Settings carries the bake's parameters and their
// reasons. Everything here runs on the main thread except the tile builds. Coordinates are the game's:
// x right, y up, z forward, world units.
#include "platform/nav/agents.h"
#include "platform/nav/geometry.h"
#include "platform/nav/navmesh.h"
#include "platform/nav/path.h"
#include "platform/nav/path_finder.h"
#include "platform/nav/settings.h"
#include "platform/nav/stats.h"
