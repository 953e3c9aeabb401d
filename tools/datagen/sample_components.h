#pragma once
// The common vehicle components under "components": for each a model
// "<name>.x" (blocks with normals, in the component's own axes: x right,
// y up, z forward, metres), its elements "<name>.cfg" in the elements-file
// syntax and a picture "<name>.jpg" painted here for the designer's lists.
#include <string>
#include <vector>

// The names of the components the generator writes, in writing order.
std::vector<std::string> sample_component_names();

bool write_sample_components(const std::string& run);
