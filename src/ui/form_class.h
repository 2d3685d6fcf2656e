#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ui/edit.h"
#include "ui/form.h"
#include "ui/shape.h"
#include "ui/timer.h"

namespace ui {

// The one explicit table through which a window definition reaches a form class: its
// component fields by name and type, and its handlers by name.
template <class F>
struct FormClass {
  using Field = std::variant<Shape * F::*, Edit * F::*, Timer * F::*>;
  using Method = void (F::*)(Component* sender);

  std::string_view className;
  std::vector<std::pair<std::string_view, Field>> fields;
  std::vector<std::pair<std::string_view, Method>> handlers;

  class Bound final : public Binding {
   public:
    Bound(const FormClass& cls, F& form) : cls_(cls), form_(form) {}

    bool assign(Component& component) override {
      for (const auto& [name, field] : cls_.fields) {
        if (name == component.name()) {
          return std::visit([&](auto member) { return store(member, component); }, field);
        }
      }
      return false;
    }

    Handler handler(std::string_view name) override {
      for (const auto& [known, method] : cls_.handlers) {
        if (known == name) {
          return [form = &form_, method = method](Component* sender) { (form->*method)(sender); };
        }
      }
      return {};
    }

    std::optional<std::string_view> unassignedField() const override {
      for (const auto& [name, field] : cls_.fields) {
        if (std::visit([&](auto member) { return form_.*member == nullptr; }, field)) {
          return name;
        }
      }
      return std::nullopt;
    }

   private:
    template <class C>
    bool store(C* F::*member, Component& component) {
      C* typed = dynamic_cast<C*>(&component);
      if (typed == nullptr) {
        return false;
      }
      form_.*member = typed;
      return true;
    }

    const FormClass& cls_;
    F& form_;
  };
};

}  // namespace ui
