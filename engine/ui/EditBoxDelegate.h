#pragma once

#include <string>

namespace engine::ui {

class EditBox;

// Reports of an edit box: editing began (the box was tapped), the text
// changed (typed, deleted or cut to the maximum length), editing ended
// (return key, a tap elsewhere, or endEditing), and the return key.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    virtual void editBoxEditingDidBegin(EditBox* box) { (void)box; }
    virtual void editBoxTextChanged(EditBox* box, const std::string& text) {
        (void)box;
        (void)text;
    }
    virtual void editBoxEditingDidEnd(EditBox* box) { (void)box; }
    virtual void editBoxReturn(EditBox* box) = 0;
};

} // namespace engine::ui
