// Headless modal dialogs and clipboard: requests recorded, answers scripted by the test.
// SPDX-License-Identifier: MIT
#include <filesystem>
#include <system_error>

#include "platform/headless/headless_state.h"

namespace {

// A modal loop serves the owner's paint while the dialog is open, as the system's does.
void run_modal_loop() { headless_deliver_pending_paint(); }

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

void platform_message_box(PlatformWindow* owner, const char* text, const char* caption, bool fixed_pitch) {
    (void)owner;
    HeadlessMessageBox box = {text_or_empty(text), text_or_empty(caption), fixed_pitch};
    headless.message_boxes.push_back(box);
    headless_note("msgbox:" + box.caption);
    run_modal_loop();
}

bool platform_choose_color(PlatformWindow* owner, ColorRef* color, ColorRef custom_colors[16]) {
    (void)owner;
    headless_note("color_dialog");
    HeadlessColorRequest request = {};
    if (color != nullptr) request.initial = *color;
    if (custom_colors != nullptr) {
        for (int i = 0; i < 16; i++) request.customs[i] = custom_colors[i];
    }
    headless.color_requests.push_back(request);
    run_modal_loop();

    if (headless.color_answers.empty()) return false;  // nobody answers: the user closed it
    HeadlessColorAnswer answer = headless.color_answers.front();
    headless.color_answers.pop_front();
    // The custom colours are written back whether or not the dialog is confirmed.
    if (answer.edit_customs && custom_colors != nullptr) {
        for (int i = 0; i < 16; i++) custom_colors[i] = answer.customs[i];
    }
    if (!answer.confirm || color == nullptr) return false;
    *color = answer.color;
    return true;
}

namespace {

// The answer as Qt's dialog gives it back: a file name with no dot in it gets the selected pair's
// default suffix, unless the path is a folder.
std::string with_default_suffix(const std::string& path, const SaveDialogRequest& request, int filter) {
    if (request.default_suffixes == nullptr || filter < 0) return path;
    int pairs = 0;
    while (request.filters != nullptr && request.filters[2 * pairs] != nullptr) ++pairs;
    const char* suffix = filter < pairs ? request.default_suffixes[filter] : nullptr;
    if (suffix == nullptr || *suffix == '\0') return path;
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::error_code error;
    if (name.find('.') != std::string::npos || std::filesystem::is_directory(path, error)) return path;
    return path + "." + suffix;
}

}  // namespace

bool platform_save_dialog(PlatformWindow* owner, const SaveDialogRequest& request, std::string* chosen,
                          int* chosen_filter) {
    (void)owner;
    headless_note("save_dialog");
    HeadlessSaveRequest record;
    record.title = text_or_empty(request.title);
    if (request.filters != nullptr) {
        for (const char* const* pair = request.filters; pair[0] != nullptr; pair += 2) {
            record.filters.push_back(pair[0]);
            record.filters.push_back(text_or_empty(pair[1]));
            if (pair[1] == nullptr) break;
        }
    }
    record.start_folder = request.start_folder;
    record.start_name = request.start_name;
    headless.save_requests.push_back(record);
    run_modal_loop();

    if (headless.save_answers.empty()) return false;
    HeadlessState::SaveAnswer answer = headless.save_answers.front();
    headless.save_answers.pop_front();
    if (!answer.confirm || chosen == nullptr) return false;
    *chosen = with_default_suffix(answer.path, request, answer.filter);
    if (chosen_filter != nullptr) *chosen_filter = answer.filter;
    return true;
}

bool platform_set_clipboard(const ClipboardFormat* formats, int count) {
    headless_note("clipboard");
    if (!headless.clipboard_available) return false;  // another program holds it open: the content stays
    headless.clipboard.clear();
    headless.clipboard_makers.clear();
    for (int i = 0; formats != nullptr && i < count; i++) {
        const ClipboardFormat& format = formats[i];
        if (format.mime_type == nullptr) continue;
        if (format.bytes == nullptr && format.make) {
            headless.clipboard_makers[format.mime_type] = format.make;
            continue;
        }
        std::vector<uint8_t> bytes;
        if (format.bytes != nullptr) bytes.assign(format.bytes, format.bytes + format.size);
        headless.clipboard[format.mime_type] = std::move(bytes);
    }
    return true;
}

// ---- Test controls ----

const std::vector<HeadlessMessageBox>& headless_message_boxes() { return headless.message_boxes; }

void headless_answer_color(const HeadlessColorAnswer& answer) { headless.color_answers.push_back(answer); }

const std::vector<HeadlessColorRequest>& headless_color_requests() { return headless.color_requests; }

void headless_answer_save(bool confirm, const std::string& path, int filter) {
    headless.save_answers.push_back({confirm, path, filter});
}

const std::vector<HeadlessSaveRequest>& headless_save_requests() { return headless.save_requests; }

const std::map<std::string, std::vector<uint8_t>>& headless_clipboard() {
    // A test reading the clipboard is the program that asks for every form.
    for (auto& [mime_type, make] : headless.clipboard_makers) headless.clipboard[mime_type] = make();
    headless.clipboard_makers.clear();
    return headless.clipboard;
}

size_t headless_clipboard_forms_not_made() { return headless.clipboard_makers.size(); }

void headless_set_clipboard_available(bool available) { headless.clipboard_available = available; }
