/*
 * Builds the wardrobe of a soldier model under one root. AddCloth walks a table of kinds and item
 * lines and creates an inactive mesh object for each pair, then adds the default, zombie and taunt
 * meshes by fixed names. The names carry the grouping: PlayerCustomisator later splits them at "_"
 * to find which meshes belong together. That component goes on the root after the cloth meshes,
 * followed by the first-person hands when the model is the local player's.
 */
#include "game/soldier/appearance/soldier_models.h"

#include <cctype>
#include <string>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "game/soldier/appearance/character_manager.h"
#include "game/soldier/appearance/cloth_model.h"
#include "game/soldier/appearance/player_customisator.h"

namespace {

// The item lines of the catalogue's wears, by kind; an item's system name is
// the kind's word and the line joined ("HatCamo").
struct KindCloth {
    KXWearType kind;
    // The object word stands before the "_" and the item word opens the system name: "Hats", "Hat"
    // and "Camo" make "Hats_HatCamo".
    const char* objectWord;
    const char* itemWord;
    std::initializer_list<const char*> lines;
};

// A line must not contain "_", since the system name ends at the next underscore and the rest
// would be read as a secondary name.
const KindCloth kCloth[] = {
    {KXWearType::Hats,
     "Hats",
     "Hat",
     {"Basic", "Camo", "Urban", "Winter", "Desert", "Night", "Police", "Pilot", "Pirate", "Ninja"}},
    {KXWearType::Masks,
     "Masks",
     "Mask",
     {"Basic", "Camo", "Urban", "Winter", "Desert", "Night", "Police", "Pilot", "Pirate", "Ninja",
      "Cyber"}},
    {KXWearType::Gloves,
     "Gloves",
     "Gloves",
     {"Basic", "Camo", "Urban", "Winter", "Desert", "Night", "Police", "Pilot", "Pirate", "Ninja",
      "Cyber"}},
    {KXWearType::Shirts,
     "Shirts",
     "Shirt",
     {"Basic", "Camo", "Urban", "Winter", "Desert", "Night", "Police", "Pilot", "Pirate", "Ninja",
      "Cyber", "Royal"}},
    {KXWearType::Pants,
     "Pants",
     "Pants",
     {"Basic", "Camo", "Urban", "Winter", "Desert", "Night", "Police", "Pilot", "Pirate", "Ninja",
      "Cyber", "Royal", "Zombie", "Clown"}},
    {KXWearType::Boots,
     "Boots",
     "Boots",
     {"Basic", "Camo", "Urban", "Winter", "Desert", "Night", "Police", "Pilot", "Pirate", "Ninja"}},
    {KXWearType::Backpacks,
     "Backpacks",
     "Backpack",
     {"Basic", "Camo", "Urban", "Winter", "Desert", "Night", "Police", "Pilot", "Pirate", "Ninja",
      "Cyber", "Royal", "Zombie"}},
    {KXWearType::Others,
     "Others",
     "Other",
     {"Basic", "Camo", "Urban", "Winter", "Desert", "Night", "Police", "Pilot", "Pirate", "Ninja",
      "Armor"}},
    {KXWearType::Heads,
     "Heads",
     "Head",
     {"Basic", "Camo", "Urban", "Winter", "Desert", "Night", "Police", "Pilot", "Pirate", "Ninja"}},
};

// Masks that cover the whole head carry a part marked "H".
bool HidesHead(std::string_view line) {
    // Takes the bare line, such as "Ninja", not the joined system name "MaskNinja".
    return line == "Ninja" || line == "Cyber" || line == "Pilot";
}

// One name serves the object, its mesh and its material. The object is returned so that the caller
// can add further components.
engine::GameObject* Mesh(engine::GameObject& root, const std::string& name, KXWearType kind) {
    engine::GameObject* object = engine::GameObject::Create(name, root.transform());
    auto* renderer = object->AddComponent<engine::MeshRenderer>();
    renderer->SetMesh(name);
    renderer->SetMaterial(std::make_shared<engine::Material>(name, "Mobile/Diffuse"));
    // The kind has to be set before the customisator reads the meshes, as parts of kind None join
    // no group.
    object->AddComponent<ClothModel>()->WearType = kind;
    object->SetActive(false);
    return object;
}

std::string Lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

void SoldierModels::AddCloth(engine::GameObject& root, bool local) {
    for (const KindCloth& kind : kCloth) {
        for (const char* line : kind.lines) {
            const std::string item = std::string(kind.itemWord) + line;
            const std::string name = std::string(kind.objectWord) + "_" + item;
            engine::GameObject* mesh = Mesh(root, name, kind.kind);
            if (kind.kind == KXWearType::Gloves) {
                auto* loader = mesh->AddComponent<RuntimeTextureLoader>();
                // The "Camo" line gives "CLOTH_gloves_camo_Color". Putting the gloves on copies
                // this id to the first-person hands.
                loader->TextureID = "CLOTH_gloves_" + Lower(line) + "_Color";
                loader->Folder = "Textures/Cloth/";
            }
            // "Heads_HeadCamo_hair" has the system name "HeadCamo", so it joins the head's group
            // while remaining a separate mesh.
            if (kind.kind == KXWearType::Heads)
                Mesh(root, name + "_hair", kind.kind);
            if (kind.kind == KXWearType::Masks && HidesHead(line))
                Mesh(root, name + "_H", kind.kind);
        }
    }
    // The model's own cloth, shown where nothing is worn.
    Mesh(root, "Boots_foot01", KXWearType::Boots);
    // The default gloves carry a loader as well, so that going back to them also gives the hands a
    // texture id.
    Mesh(root, "Gloves_hand01", KXWearType::Gloves)
        ->AddComponent<RuntimeTextureLoader>()
        ->TextureID = "CLOTH_gloves_hand01_Color";
    // These names must match the defaults authored in PlayerCustomisator. Hats, masks, backpacks
    // and others have none there, so those kinds start without a selection.
    Mesh(root, "Heads_head01", KXWearType::Heads);
    Mesh(root, "Heads_head01_hair", KXWearType::Heads);
    Mesh(root, "Pants_legs01", KXWearType::Pants);
    Mesh(root, "Shirts_torso01", KXWearType::Shirts);
    // The zombie outfits.
    Mesh(root, "Boots_Zombie", KXWearType::Boots);
    // These must equal the customisator's two sign constants. They are separate from the table's
    // "Zombie" lines, whose system names are "PantsZombie" and "BackpackZombie".
    for (const char* sign : {"Zombie", "Zombieboss"}) {
        Mesh(root, std::string("Gloves_") + sign, KXWearType::Gloves);
        Mesh(root, std::string("Heads_") + sign, KXWearType::Heads);
        Mesh(root, std::string("Shirts_") + sign, KXWearType::Shirts);
        Mesh(root, std::string("Pants_") + sign, KXWearType::Pants);
    }
    // The taunts' props.
    for (int id = 2; id <= 21; ++id)
        Mesh(root, "Others_Taunt" + std::to_string(id), KXWearType::Others);

    auto* cloth = root.AddComponent<PlayerCustomisator>();
    cloth->LocalPlayer = local;
    if (local) {
        // Unlike "Gloves_hand01", this object gets no ClothModel, so the customisator neither
        // groups nor hides it; it only finds its texture loader.
        engine::GameObject* hands = engine::GameObject::Create("Gloves_hands01", root.transform());
        auto* renderer = hands->AddComponent<engine::MeshRenderer>();
        renderer->SetMesh("Gloves_hands01");
        renderer->SetMaterial(
            std::make_shared<engine::Material>("Gloves_hands01", "Mobile/Diffuse"));
        hands->AddComponent<HandTextureLoader>()->Folder = "Textures/Cloth/";
    }
}
