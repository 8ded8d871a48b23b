#pragma once
// An item set: wears and weapons of the shop catalogue that belong
// together, with its own terms, icon and modifiers. Read from the set
// catalogue as id lists; linked to the shop's objects each time the shop
// catalogue completes (SyncWithShop). Enumerates its wears, then its weapons.
//
//   for (const std::shared_ptr<KXItem>& item : set) ...

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "game/profile/additional_values.h"

namespace engine {
class Texture;
}
class KXItem;
class Wear;
class Weapon;
struct WeekItem;

class Assemblage;

// The set's enumerator: position -1 before the first item; past the wears
// come the weapons by their own positions.
class AssemblagesItemsIterator {
public:
    AssemblagesItemsIterator(const std::vector<std::shared_ptr<Wear>>& wears,
                             const std::vector<std::shared_ptr<Weapon>>& weapons);

    // Advances one place; true while the position is inside the items.
    bool MoveNext();
    // The item at the position; none (with an error line) outside the items.
    std::shared_ptr<KXItem> Current() const;
    void Reset() { _currentIndex = -1; }

private:
    const std::vector<std::shared_ptr<Wear>>* _wears;
    const std::vector<std::shared_ptr<Weapon>>* _weapons;
    int32_t _currentIndex = -1;
    int32_t _maxIndex = 0;
};

class Assemblage final : public BaseItemWithAdditionalValues,
                         public std::enable_shared_from_this<Assemblage> {
public:
    // A range-for adapter over AssemblagesItemsIterator.
    class ItemRange {
    public:
        class iterator {
        public:
            using value_type = std::shared_ptr<KXItem>;
            using difference_type = std::ptrdiff_t;
            explicit iterator(AssemblagesItemsIterator* it) : _it(it) { Step(); }
            iterator() = default;
            value_type operator*() const { return _it->Current(); }
            iterator& operator++() {
                Step();
                return *this;
            }
            bool operator==(const iterator& other) const { return _it == other._it; }

        private:
            void Step() {
                if (_it && !_it->MoveNext())
                    _it = nullptr;
            }
            AssemblagesItemsIterator* _it = nullptr;
        };
        explicit ItemRange(AssemblagesItemsIterator it) : _it(std::move(it)) {}
        iterator begin() { return iterator(&_it); }
        iterator end() { return iterator(); }

    private:
        AssemblagesItemsIterator _it;
    };

    // From one object of the set catalogue. Throws (std::runtime_error or
    // engine::json::Error) for an id outside 0..65535 or an item without id.
    explicit Assemblage(const nlohmann::json& node);

    // "[Assemblage] ID={0}, Name={1}, NeedLvl={2}, WearsCount={3}, WeaponsCount={4}"
    std::string ToString() const;
    std::string GetName() const override { return _name; }

    uint16_t ID() const { return _id; }
    const std::string& Name() const { return _name; }
    const std::string& DescAdditional() const { return _descAdditional; }
    const std::string& NDescAdditional() const { return _ndescAdditional; }
    const std::string& IcoFileName() const { return _icoFileName; }
    int32_t Order() const { return _order; }
    const std::vector<std::shared_ptr<Wear>>& Wears() const { return _wears; }
    const std::vector<std::shared_ptr<Weapon>>& Weapons() const { return _weapons; }
    const std::vector<int32_t>& WearsIDs() const { return _wearsIDs; }
    const std::vector<int32_t>& WeaponsIDs() const { return _weaponsIDs; }

    // The highest required level among the wears; 0 without wears.
    uint32_t NeedLvl() const;
    std::shared_ptr<const engine::Texture> Ico();
    // Every item in use by the local player (wears first); a set without
    // items is dressed.
    bool IsDressed() const;
    // Every item owned.
    bool IsBuyed() const;

    uint32_t TotalVCost = 0;
    uint32_t TotalRCost = 0;
    // Recomputed on every read over the items not owned.
    uint32_t LeftVCost();
    uint32_t LeftRCost();

    // Links the id lists to the shop catalogue's objects and sums the
    // selected prices; ids the catalogue lacks are left out.
    void SyncWithShop(const std::vector<std::shared_ptr<Wear>>& shopWears,
                      const std::vector<std::shared_ptr<Weapon>>& shopWeapons);

    // The set's entry among the items of the week, or none.
    std::shared_ptr<const WeekItem> WeekItemRel() const { return weekItem; }
    void SetWeekItemRel(std::shared_ptr<const WeekItem> item) { weekItem = std::move(item); }

    AssemblagesItemsIterator GetEnumerator() const { return {_wears, _weapons}; }
    ItemRange Items() const { return ItemRange(GetEnumerator()); }

private:
    void UpdateLeftCost();

    uint16_t _id = 0;
    std::vector<std::shared_ptr<Wear>> _wears;
    std::vector<std::shared_ptr<Weapon>> _weapons;
    std::vector<int32_t> _wearsIDs;
    std::vector<int32_t> _weaponsIDs;
    std::string _name;
    std::string _descAdditional;
    std::string _ndescAdditional;
    std::string _icoFileName;
    std::shared_ptr<const engine::Texture> ico;
    int32_t _order = 0;
    uint32_t _leftVCost = 0;
    uint32_t _leftRCost = 0;
    bool _reportedMissing = false;
    std::shared_ptr<const WeekItem> weekItem;
};
