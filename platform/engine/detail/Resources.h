#pragma once

namespace engine::detail {

// Destroys the templates built so far (they are rebuilt on the next Load).
void DropBuiltTemplates();

}  // namespace engine::detail
