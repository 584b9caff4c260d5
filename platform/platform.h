#pragma once
// The whole platform: every service's component types and systems, installed into each new
// process by start_process().
namespace vd {

void install_platform();

}  // namespace vd
