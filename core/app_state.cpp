// The one AppState record and its reset.
#include "core/app_state.h"

#include "core/octant_store.h"
#include "display/cell_image.h"

AppState app;

void reset_app_state() {
    free_octant(app.cur_cells);
    free_octant(app.next_cells);
    release_cell_image();
    app = AppState{};
}
