/*
 * Bridges C++ strings and numbers to the browser's document: the functions in Dom pass their
 * arguments to EM_JS bodies, which decode the UTF-8 pointers and work on the element with the
 * given id. That element must already exist, since a failed lookup gives null and the access after
 * it throws. Strings are decoded before a call returns, so the c_str() pointers need to live only
 * that long.
 */
#include "window/web/Dom.h"

#include <emscripten/emscripten.h>

// clang-format off
EM_JS(void, dom_add_control,
      (const char* tag, const char* id, const char* classes, int left, int top, int width,
       int height),
      {
          const element = document.createElement(UTF8ToString(tag));
          element.id = UTF8ToString(id);
          element.className = UTF8ToString(classes);
          const style = element.style;
          style.left = left + 'px';
          style.top = top + 'px';
          if (width > 0)
              style.width = width + 'px';
          if (height > 0)
              style.height = height + 'px';
          document.getElementById('panel').appendChild(element);
      });

// Assigning textContent replaces the element's children with plain text, so markup characters show
// as they are.
EM_JS(void, dom_set_text, (const char* id, const char* text),
      { document.getElementById(UTF8ToString(id)).textContent = UTF8ToString(text); });

EM_JS(void, dom_set_attribute, (const char* id, const char* name, const char* value), {
    document.getElementById(UTF8ToString(id)).setAttribute(UTF8ToString(name), UTF8ToString(value));
});

// Entries are told apart by position alone, so two options with the same text stay distinct.
EM_JS(void, dom_add_option, (const char* id, const char* text), {
    const option = document.createElement('option');
    option.textContent = UTF8ToString(text);
    document.getElementById(UTF8ToString(id)).appendChild(option);
});

EM_JS(void, dom_clear_options, (const char* id),
      { document.getElementById(UTF8ToString(id)).replaceChildren(); });

EM_JS(int, dom_selected_index, (const char* id),
      { return document.getElementById(UTF8ToString(id)).selectedIndex; });

// An index of -1, or one past the last option, leaves nothing selected.
EM_JS(void, dom_set_selected_index, (const char* id, int index),
      { document.getElementById(UTF8ToString(id)).selectedIndex = index; });

// The element's value is a string: "42" becomes 42, and the | 0 makes the result a 32-bit integer,
// with NaN turning into 0.
EM_JS(int, dom_range_value, (const char* id),
      { return Number(document.getElementById(UTF8ToString(id)).value) | 0; });

// The browser fits the value to the element's min, max and step, so those must be set beforehand.
// Assigning it from code raises no input or change event.
EM_JS(void, dom_set_range_value, (const char* id, int value),
      { document.getElementById(UTF8ToString(id)).value = String(value); });

// The canvas is made on first use, kept on Module and never added to the page. Rounding up keeps
// the text from being cut: 41.2 gives 42.
EM_JS(int, dom_text_width, (const char* id, const char* text), {
    const canvas = Module['measureCanvas'] || (Module['measureCanvas'] = document.createElement('canvas'));
    const context = canvas.getContext('2d');
    context.font = getComputedStyle(document.getElementById(UTF8ToString(id))).font;
    return Math.ceil(context.measureText(UTF8ToString(text)).width);
});

EM_JS(void, dom_set_document_title, (const char* title), { document.title = UTF8ToString(title); });
// clang-format on

namespace Dom {

// A width or height of 0 leaves that style unset, so the element takes its size from the style
// sheet or its content.
void AddControl(const std::string& tag, const std::string& id, const std::string& classes, int left,
                int top, int width, int height) {
    dom_add_control(tag.c_str(), id.c_str(), classes.c_str(), left, top, width, height);
}
void SetText(const std::string& id, const std::string& text) {
    dom_set_text(id.c_str(), text.c_str());
}
void SetAttribute(const std::string& id, const std::string& name, const std::string& value) {
    dom_set_attribute(id.c_str(), name.c_str(), value.c_str());
}
void AddOption(const std::string& id, const std::string& text) {
    dom_add_option(id.c_str(), text.c_str());
}
void ClearOptions(const std::string& id) {
    dom_clear_options(id.c_str());
}
int SelectedIndex(const std::string& id) {
    return dom_selected_index(id.c_str());
}
void SetSelectedIndex(const std::string& id, int index) {
    dom_set_selected_index(id.c_str(), index);
}
int RangeValue(const std::string& id) {
    return dom_range_value(id.c_str());
}
void SetRangeValue(const std::string& id, int value) {
    dom_set_range_value(id.c_str(), value);
}
int TextWidth(const std::string& id, const std::string& text) {
    return dom_text_width(id.c_str(), text.c_str());
}
void SetDocumentTitle(const std::string& title) {
    dom_set_document_title(title.c_str());
}

} // namespace Dom
