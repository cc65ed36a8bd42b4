// Placeholder until the rule bar drawing lands.
#include "display/rule_bar_draw.h"

void draw_rule_bar() {}
void clear_rule_bar() {}
int rule_button_at(int32_t) { return 0; }
