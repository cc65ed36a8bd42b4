// Python's values read by the engine's readers, and their refusals worded for Python.
// SPDX-License-Identifier: MIT
#include "module_values.h"

#include "engine/grid_limits.h"
#include "engine/orbit.h"

using vexilant::Fault;
using vexilant::Refusal;

namespace {

// vexilant.InvalidValue, made at import and kept for the life of the interpreter.
PyObject* invalid_value = nullptr;

// Takes the bare `__name__`, so a refused numpy double is named "float64" without its module.
std::string type_name(const py::handle& value) {
    return py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>();
}

// An int, or anything that stands for one as numpy's integers do (operator.index), but a bool.
bool is_int(const py::handle& value) {
    // Python's bool is a subclass of int and has `__index__`, so without the first test True would
    // be read as the number 1.
    return !py::isinstance<py::bool_>(value) && PyIndex_Check(value.ptr());
}

// The exact decimal text of an int-like value.
std::string decimal_text(const py::handle& value) {
    // PyNumber_Index returns a new reference, hence the steal. It gives null with Python's error
    // set when the object's own `__index__` raises, and that error is passed on unchanged. Python
    // ints have no fixed width, so 2**64 keeps all its digits and the range check is left to the
    // reader.
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
    if (!index) throw py::error_already_set();
    return py::str(index).cast<std::string>();
}

// A command line's option ("-s", "--rules") is worded as the renderer words it: "invalid -s '0x7f'".
std::string option_words(const char* option, const std::string& shown, const Refusal& r) {
    if (r.fault == Fault::OutOfRange) return std::string(option) + " " + shown + " out of range: " + r.detail;
    return "invalid " + std::string(option) + " " + shown + (r.detail.empty() ? "" : ": " + r.detail);
}

// What is wrong, after the parameter and its value: "size=0 is out of range: the grid is ...".
std::string python_words(const char* parameter, const std::string& shown, const Refusal& r) {
    // The parameter's first character picks the wording: "-s" is a command line's option, "size" a
    // Python argument. It must not be null.
    if (parameter[0] == '-') return option_words(parameter, shown, r);
    const std::string named = std::string(parameter) + "=" + shown;
    switch (r.fault) {
        case Fault::Empty:
            return std::string(parameter) + " is empty" + (r.detail.empty() ? "" : ": " + r.detail);
        case Fault::NotANumber:
            return std::string(parameter) + " must be a whole number, not " + shown;
        case Fault::OutOfRange:
            return named + " is out of range: " + r.detail;
        case Fault::BadForm:
            return named + " is not valid: " + r.detail;
        case Fault::Conflict:
            return named + " conflicts with the mirror setting: " + r.detail;
        // Takes in Fault::Unusable, which refuse_pattern sets after putting the whole explanation
        // in detail.
        default:
            return named + ": " + r.detail;
    }
}

}  // namespace

void define_invalid_value(py::module_& m) {
    // The new reference made here is the one invalid_value keeps. raise_refusal calls the class
    // through that pointer, so this must run before any value can be refused.
    invalid_value = PyErr_NewExceptionWithDoc(
        "vexilant.InvalidValue",
        "A value the engine refuses: a ValueError whose parameter, value, fault (\"out of range\",\n"
        "\"not a number\", \"bad form\", \"conflict\", \"empty\", \"unusable\"), low and high (the\n"
        "range, when there is one), forms and detail say what is wrong.",
        PyExc_ValueError, nullptr);
    if (invalid_value == nullptr) throw py::error_already_set();
    // The module attribute takes a reference of its own, so deleting or rebinding it from Python
    // leaves invalid_value usable.
    m.attr("InvalidValue") = py::handle(invalid_value);
}

void raise_refusal(const char* parameter, const py::handle& value, const Refusal& refusal) {
    // repr runs the value's own Python code. If that raises, its exception leaves here in place of
    // the refusal.
    const std::string shown = py::repr(value).cast<std::string>();
    // Borrowing leaves the global's reference alone. The instance is built first, with the message
    // as its one argument, because the attributes below have to be set on the very object that is
    // raised.
    py::object error =
        py::reinterpret_borrow<py::object>(invalid_value)(python_words(parameter, shown, refusal));
    error.attr("parameter") = parameter;
    error.attr("value") = value;
    error.attr("fault") = vexilant::fault_name(refusal.fault);
    const bool ranged = refusal.fault == Fault::OutOfRange;
    // Both bounds are None unless the fault is OutOfRange, so the refusal's low and high are not
    // shown for other faults.
    error.attr("low") = ranged ? py::object(py::int_(refusal.low)) : py::none();
    error.attr("high") = ranged ? py::object(py::int_(refusal.high)) : py::none();
    error.attr("forms") = refusal.forms;
    error.attr("detail") = refusal.detail;
    // Since error is already an instance of the class, Python raises it as it stands, attributes
    // included; error_already_set then carries it through the C++ frames.
    PyErr_SetObject(invalid_value, error.ptr());
    throw py::error_already_set();
}

std::string int_text(const py::handle& value, const char* parameter) {
    if (!is_int(value))
        throw py::type_error(std::string(parameter) + " must be an int, not " + type_name(value));
    return decimal_text(value);
}

int32_t read_size_arg(const py::handle& size, const char* parameter) {
    int32_t n = 0;
    // A Refusal tests true when the value was refused. raise_refusal does not return, so n is
    // handed back only after the reader accepted the text. The other readers below follow the same
    // pattern.
    if (const Refusal r = vexilant::read_grid_size(int_text(size, parameter), &n, vexilant::MAX_GRID_SIZE))
        raise_refusal(parameter, size, r);
    return n;
}

uint64_t read_generations_arg(const py::handle& generations, const char* parameter) {
    uint64_t count = 0;
    if (const Refusal r = vexilant::read_generations(int_text(generations, parameter), &count))
        raise_refusal(parameter, generations, r);
    return count;
}

uint64_t read_seed_arg(const py::handle& seed, const char* parameter) {
    uint64_t value = 0;
    if (const Refusal r = vexilant::read_seed(int_text(seed, parameter), &value))
        raise_refusal(parameter, seed, r);
    return value;
}

uint64_t read_limit_arg(const py::handle& limit, int32_t grid_size, const char* parameter) {
    // grid_size matters only for None. jump deals with None before calling, because there it means
    // an unbounded search instead of this default.
    if (limit.is_none()) return vexilant::default_cycle_limit(grid_size);
    uint64_t value = 0;
    if (const Refusal r = vexilant::read_cycle_limit(int_text(limit, parameter), &value))
        raise_refusal(parameter, limit, r);
    return value;
}

uint16_t read_atlas_index_arg(const py::handle& index, const char* parameter) {
    uint64_t value = 0;
    if (Refusal r = vexilant::read_whole_number(int_text(index, parameter), 0, vexilant::RULE_FAMILY_SIZE - 1,
                                                &value)) {
        // The reader's detail is replaced for whatever fault it found, because digits passed as an
        // int are easily mistaken for a rule: 1357 is refused, but 123 is a valid index. 123 is
        // 64+32+16+8+2+1, so it means block sums 0, 1, 3, 4, 5 and 6, not 1, 2 and 3.
        r.detail = "an int is an atlas index, 0 to " + std::to_string(vexilant::RULE_FAMILY_SIZE - 1) +
                   " (bit b set: block sum b gives a live cell); a rule by its block sums is text, as '1357'";
        raise_refusal(parameter, index, r);
    }
    // The reader has bounded value by RULE_FAMILY_SIZE - 1, which fits 16 bits, so the narrowing
    // loses nothing.
    return static_cast<uint16_t>(value);
}

vexilant::MirrorChoice mirror_choice(const py::handle& mirror, const char* parameter) {
    if (mirror.is_none()) return vexilant::MirrorChoice::Unset;
    // Only Python's own bools pass: 0, 1 and numpy's bool_ raise TypeError instead of being taken
    // by their truth.
    if (!py::isinstance<py::bool_>(mirror))
        throw py::type_error(std::string(parameter) + " must be True, False or None, not " +
                             type_name(mirror));
    return mirror.cast<bool>() ? vexilant::MirrorChoice::On : vexilant::MirrorChoice::Off;
}

vexilant::RuleChoice read_rule_arg(const py::handle& rule, vexilant::MirrorChoice mirror,
                                   const char* parameter) {
    if (!py::isinstance<py::str>(rule))
        throw py::type_error(std::string(parameter) + " must be a str, not " + type_name(rule));
    vexilant::RuleChoice choice;
    // The mirror setting goes in with the text because a rule can carry its own "m"; the reader
    // needs both to report a conflict between them.
    if (const Refusal r = vexilant::read_rule(rule.cast<std::string>(), mirror, &choice))
        raise_refusal(parameter, rule, r);
    return choice;
}

vexilant::RgbValue read_color_arg(const py::handle& color, const char* parameter) {
    std::string text;
    if (py::isinstance<py::str>(color)) {
        text = color.cast<std::string>();
    } else if (is_int(color)) {
        // The int travels as decimal digits, so 0xFF8000 reaches read_color as "16744448".
        text = decimal_text(color);
    } else if ((py::isinstance<py::tuple>(color) || py::isinstance<py::list>(color)) && py::len(color) == 3) {
        // (r, g, b): a form of Python's own, each channel 0 to 255.
        uint32_t packed = 0;
        for (const py::handle channel : color) {
            // "x" stands in for a channel that is not an int, so the number reader refuses it.
            // (1.5, 0, 0) therefore raises InvalidValue, like (256, 0, 0), and not TypeError.
            const std::string digits = is_int(channel) ? decimal_text(channel) : std::string("x");
            uint64_t level = 0;
            if (vexilant::read_whole_number(digits, 0, 255, &level)) {
                // A fresh Refusal replaces the reader's, giving both kinds of bad channel the same
                // words and the range 0 to 255. The value reported is the whole triple, not the
                // single channel.
                Refusal r;
                r.fault = Fault::OutOfRange;
                r.low = 0;
                r.high = 255;
                r.detail = "each of red, green and blue goes from 0 to 255";
                raise_refusal(parameter, color, r);
            }
            // Red ends up in the high byte: (255, 128, 0) goes 0xFF, 0xFF80, 0xFF8000. Three
            // channels of at most 255 fill 24 bits.
            packed = packed << 8 | static_cast<uint32_t>(level);
        }
        return packed;
    } else {
        // Tuples and lists of any length but 3 end here too, as a wrong type and not a refused
        // value.
        throw py::type_error(std::string(parameter) +
                             " must be a colour: text, an int 0xRRGGBB or (r, g, b), not " +
                             type_name(color));
    }
    vexilant::RgbValue value = 0;
    if (const Refusal r = vexilant::read_color(text, &value)) raise_refusal(parameter, color, r);
    return value;
}
