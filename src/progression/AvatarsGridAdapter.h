#pragma once
// The avatar shop's grid: one model per avatar of the catalogue and a recycling grid that
// draws only the cells in view. A cell shows the picture, the price while the avatar is for
// sale, a buy button when the wallet covers the price, a choose button on an owned avatar
// not yet chosen, and the chosen mark. The buttons' listeners are replaced at every draw, so
// a reused cell acts only for the avatar it shows now.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "host/component.h"

namespace host {
class Binder;
class Button;
class Element;
class Engine;
class Image;
class Label;
class ScrollGrid;
}  // namespace host
class AvatarHolder;

class AvatarsGridAdapter : public host::Component {
 public:
    struct MyGridItemModel {
        int32_t avatarNo = 0;
        bool alreadyBought = false;
        bool choosen = false;
        int32_t avatarPrice = 0;
    };

    // The parts of one cell, found by name in the cell template.
    struct MyGridItemViewsHolder {
        host::Image* avatarImage = nullptr;
        host::Label* avatarPriceText = nullptr;
        host::Element* buyTitle = nullptr;
        host::Label* buyText = nullptr;
        host::Element* chooseTitle = nullptr;
        host::Label* chooseText = nullptr;
        host::Element* choosenImage = nullptr;
        host::Button* buyButton = nullptr;
        host::Button* chooseButton = nullptr;
    };

    // Set with the scene.
    AvatarHolder* avatarHolder = nullptr;
    host::ScrollGrid* grid = nullptr;

    std::vector<MyGridItemModel> models;

    void Start() override;
    void WriteState(nlohmann::json& out) const override;

    // The grid, and through the catalogue the shop window and its wallet label.
    void Bind(host::Binder& bind);
    void RegisterActions(host::Engine& engine);

    // One model per avatar, from the stored choice and purchases.
    void BuildModels();
    // Shows `count` cells, every one drawn again. A count that does not change keeps the
    // scroll where it is, so a purchase far down the list does not throw the player back
    // to the top.
    void ResetItems(int count);
    void UpdateCellViewsHolder(int index, host::Element& cell);
    static MyGridItemViewsHolder ViewsOf(host::Element& cell);

    // A cell's buttons.
    void OnBuy(int avatarNo);
    void OnChoose(int avatarNo);
    void Scroll(float dy);

 private:
    MyGridItemModel* ModelOf(int avatarNo);
    void MarkChosen(int avatarNo);
};
