#!/usr/bin/env python3
"""Writes the local backend's catalogue seed files in data/backend/catalogues/.

The catalogues are made from fixed tables and a seeded generator, so a run
gives the same files every time. Run it again after changing the tables:

    scripts/backend/make_catalogues.py
"""

import json
import pathlib
import random

OUT = pathlib.Path(__file__).resolve().parents[2] / "data" / "backend" / "catalogues"
rng = random.Random(20240611)

# [SECTION] prices


def price(sc_id, soft=0, hard=0, terms=("P",), pvp=0):
    """A price record: soft, hard and pvp amounts per term (1, 7, 30 days, permanent)."""
    record = {"sc_id": sc_id}
    factors = {"1": 0.2, "7": 0.5, "30": 0.8, "P": 1.0}
    for term in ("1", "7", "30", "P"):
        f = factors[term] if term in terms else 0
        record[f"t{term}v"] = int(round(soft * f / 10.0)) * 10
        record[f"t{term}r"] = int(round(hard * f))
        record[f"t{term}p"] = int(round(pvp * f))
    return record


def no_price():
    return price(0)


def vals(*mods):
    """The "val" text: modifiers as a JSON array written as text."""
    return json.dumps([dict(zip(("vt", "t", "v", "wt", "wid", "it"), m)) for m in mods],
                      separators=(",", ":"))


def base(sn, nlvl, sc, ena=1, rar=0, val="[]", d=0, p=False, psc=None):
    record = {"sn": sn, "sname": sn, "val": val, "sc": sc, "d": d, "p": p, "rar": rar,
              "ena": ena, "nlvl": nlvl}
    if psc is not None:
        record["psc"] = psc
    return record


sc_ids = iter(range(1, 100000))

# [SECTION] weapons
# (weapon type, slot, family name, magazine, total ammunition)
WEAPON_FAMILIES = [
    (3, 2, "pistol", 12, 96), (3, 2, "revolver", 6, 48), (4, 1, "rifle", 30, 240),
    (4, 1, "carbine", 25, 200), (4, 1, "smg", 35, 280), (7, 3, "shotgun", 8, 48),
    (10, 4, "sniper", 5, 40), (6, 5, "gatling", 100, 400), (5, 5, "flamer", 60, 240),
    (8, 6, "rocket", 1, 10), (9, 6, "grenadelauncher", 4, 24), (11, 5, "snowgun", 40, 200),
    (15, 6, "bomblauncher", 2, 12), (1, 7, "knife", 0, 0), (2, 7, "axe", 0, 0),
]
MODELS = ["mk1", "mk2", "pro", "elite", "gold", "tactical", "urban", "desert", "arctic", "neon"]

weapons = []
default_id = 1  # ids below 10 are the default weapons
next_id = 10
for wt, ws, family, ammo, total in WEAPON_FAMILIES:
    for n, model in enumerate(MODELS[: rng.randint(4, 7)]):
        default = n == 0 and wt in (1, 3, 4)
        level = 0 if default else rng.randint(1, 40)
        rar = 0 if n < 3 else (1 if n < 5 else 2)
        soft = 500 + level * rng.randint(80, 160)
        hard = 20 + level if rar == 2 else 0
        terms = ("P",) if rar == 2 else ("1", "7", "30", "P")
        record = base(f"w_{family}_{model}", level,
                      no_price() if default else price(next(sc_ids), soft, hard, terms),
                      ena=1 if n < 6 else rng.choice([1, 2, 3]), rar=rar,
                      val=vals((2, 21, rng.randint(3, 12))) if rar else "[]",
                      d=rng.choice([0, 0, 0, 10, 25]), p=rng.random() < 0.1)
        if default:
            w_id, default_id = default_id, default_id + 1
        else:
            w_id, next_id = next_id, next_id + 1
        if n == 3:
            record["psc"] = price(next(sc_ids), soft * 2, hard * 2, terms)
        record.update({"w_id": w_id, "wt": wt, "ws": ws, "ammo": ammo, "ammo_tot": total,
                       "stRa": round(rng.uniform(1, 5), 1), "stDi": round(rng.uniform(1, 5), 1),
                       "stDa": round(rng.uniform(1, 5), 1), "stDe": round(rng.uniform(1, 5), 1),
                       "stPo": rng.randint(20, 120), "ord": len(weapons) + 1, "eD": 0,
                       "krit": rng.randint(0, 30)})
        weapons.append(record)
weapon_ids = [r["w_id"] for r in weapons]

# [SECTION] weapon parts
PART_TYPES = {1: "optic", 2: "muzzle", 3: "underbarrel", 4: "magazine", 5: "butt", 6: "skin"}
parts = []
pid = 1
for wpt, part in PART_TYPES.items():
    for n in range(rng.randint(8, 12)):
        level = rng.randint(2, 45)
        fits = sorted(rng.sample([w for w in weapon_ids if w >= 10], rng.randint(2, 6)))
        record = base(f"wp_{part}_{n + 1}", level, price(next(sc_ids), 300 + level * 60, 0),
                      rar=rng.choice([0, 0, 1, 2]))
        record.update({"id": pid, "wpt": wpt, "stRa": round(rng.uniform(-1, 1), 1),
                       "stDi": round(rng.uniform(-1, 1), 1), "stDa": round(rng.uniform(-1, 1), 1),
                       "stDe": round(rng.uniform(-1, 1), 1), "stPo": rng.randint(-5, 10),
                       "ord": pid, "wids": [str(w) for w in fits]})
        parts.append(record)
        pid += 1

# [SECTION] wears
WEAR_KINDS = {1: "hat", 2: "mask", 3: "gloves", 4: "shirt", 5: "pants", 6: "boots",
              7: "backpack", 8: "other", 9: "head"}
STYLES = ["basic", "camo", "urban", "winter", "desert", "night", "police", "pilot", "pirate",
          "ninja", "cyber", "royal", "zombie", "clown"]
wears = []
wear_id = 1
for wt, kind in WEAR_KINDS.items():
    for n, style in enumerate(STYLES[: rng.randint(10, 14)]):
        level = 0 if n == 0 else rng.randint(1, 50)
        rar = 0 if n < 6 else (1 if n < 11 else 2)
        armour = (1, 2, rng.randint(1, 8))
        record = base(f"{kind}_{style}", level,
                      no_price() if n == 0 else price(next(sc_ids), 200 + level * 50,
                                                      10 + level if rar == 2 else 0),
                      rar=rar, val=vals(armour) if n else "[]",
                      d=rng.choice([0, 0, 15]), p=rng.random() < 0.08)
        record.update({"w_id": wear_id, "wt": wt, "ord": n + 1})
        wears.append(record)
        wear_id += 1

# [SECTION] taunts, enhancers, grenades, boosters
taunts = []
for t_id in range(2, 22):
    record = base(f"Taunt{t_id}", rng.randint(1, 30), price(next(sc_ids), 0, 5 + t_id, ("7", "P")),
                  val=str(rng.randint(10, 40)))
    record["sn"] = f"Taunt{t_id}"
    record.update({"t_id": t_id, "ord": t_id, "eD": 0, "dur": rng.choice([20000, 30000, 45000])})
    taunts.append(record)

enhancers = []
for e_id in range(1, 16):
    record = base(f"enhancer_{e_id}", rng.randint(1, 30),
                  price(next(sc_ids), 400 * e_id, 0, ("1", "7", "30")),
                  val=vals((2, rng.choice([1, 2, 3, 20]), rng.randint(5, 20))))
    record.update({"e_id": e_id, "iC": 1 if e_id > 12 else 0, "ord": e_id, "eD": 0})
    enhancers.append(record)

grenades = []
for g_id, (wt, name) in enumerate([(16, "frag"), (16, "smoke"), (16, "flash"), (16, "fire"),
                                   (101, "spider"), (102, "turret"), (104, "timebomb"),
                                   (105, "touchmine"), (108, "tesla"), (16, "snowball")], 1):
    record = base(f"g_{name}", rng.randint(1, 35), price(next(sc_ids), 150 * g_id, 0))
    record.update({"id": g_id, "wt": wt, "ws": (g_id - 1) % 3 + 1, "ammo": rng.randint(1, 3),
                   "stRa": rng.randint(1, 5), "stDa": rng.randint(1, 5), "stDi": rng.randint(1, 5),
                   "stDe": rng.randint(1, 5), "ord": g_id, "lt": rng.choice([2000, 3000, 4000])})
    grenades.append(record)

boosters = []
for b_id in range(1, 7):
    record = base(f"b_firstaid_{b_id}", b_id * 5, price(next(sc_ids), 250 * b_id, 0))
    record.update({"id": b_id, "bt": 1, "bv": 25 * b_id, "bti": 0, "bc": 30000 - b_id * 2000,
                   "bs": (b_id - 1) % 2 + 1, "ord": b_id})
    boosters.append(record)

# [SECTION] blueprints, chests, upgrades
blueprints = []
bp_id = 1
crafted = rng.sample([w for w in weapons if w["w_id"] >= 10], 25) + rng.sample(wears[10:], 20)
for item in crafted:
    is_weapon = "ammo" in item
    blueprints.append({"i": bp_id, "it": 1 if is_weapon else 3, "iid": item["w_id"],
                       "cnt": rng.choice([10, 20, 30, 50]), "ord": bp_id, "se": rng.randint(5, 20),
                       "sc": price(next(sc_ids), 1000 + 100 * bp_id, 0),
                       "ssc": price(next(sc_ids), 20 + bp_id, 0)})
    bp_id += 1

chests = []
# (kind, unlock minutes, offered in the shop, draws allowed)
CHEST_KINDS = [(1, 0, 0, 1), (2, 15, 0, 2), (3, 60, 1, 3), (4, 180, 1, 3), (5, 480, 1, 3),
               (6, 720, 0, 3), (8, 240, 1, 2), (10, 0, 0, 1)]
for ch_id, (kind, minutes, in_shop, rolls) in enumerate(CHEST_KINDS, 1):
    record = {"i": ch_id, "t": kind, "oM": minutes, "rC": rolls, "ena": 1,
              "d": 20 if kind == 5 else 0, "p": kind == 4,
              "sc": price(next(sc_ids), 0, 10 * ch_id), "rsc": price(next(sc_ids), 0, 5),
              "iS": in_shop}
    if kind == 5:
        record["psc"] = price(next(sc_ids), 0, 13 * ch_id)
    chests.append(record)


def chain(items, key, n_chains, bp_ids):
    records = []
    for u_id in range(1, n_chains + 1):
        level_items = items[(u_id - 1) * 3:(u_id - 1) * 3 + 3]
        for lvl, item in enumerate(level_items, start=1):
            if lvl > 1:
                item["ena"] = 2  # a level above the first is offered through its chain
            bid = bp_ids[u_id % len(bp_ids)] if lvl == 2 and u_id % 2 == 0 else 0
            records.append({"u_id": u_id, "lvl": lvl, "w_id": item[key], "nlvl": item["nlvl"],
                            "ena": lvl < 3 or u_id % 3 != 0, "bid": bid, "bcn": 10 if bid else 0,
                            "sc": price(next(sc_ids), 800 * lvl, 0)})
    return records


weapon_bps = [b["i"] for b in blueprints if b["it"] == 1]
wear_bps = [b["i"] for b in blueprints if b["it"] == 3]
upgrades = {"weap": chain([w for w in weapons if w["w_id"] >= 10], "w_id", 10, weapon_bps),
            "wear": chain(wears[1:], "w_id", 10, wear_bps)}

shop = {
    "weap": {"items": weapons},
    "part": {"weap": parts},
    "wear": {"items": wears},
    "taunt": {"items": taunts},
    "enh": {"items": enhancers},
    "bp": {"items": blueprints},
    "ch": {"items": chests},
    "gr": {"items": grenades},
    "upg": upgrades,
    "bo": {"items": boosters},
}

# [SECTION] item sets
sets = []
for set_id in range(1, 21):
    style_wears = [w for w in wears if w["sn"].endswith("_" + STYLES[set_id % len(STYLES)])]
    items = [{"it": 3, "id": w["w_id"]} for w in style_wears[:4]]
    items.append({"it": 1, "w_id": rng.choice([w for w in weapon_ids if w >= 10])})
    sets.append({"id": set_id, "val": vals((1, 1, 10 * (1 + set_id % 3)), (2, 20, 5)),
                 "items": json.dumps(items, separators=(",", ":")), "ord": set_id})
# The items of the week: one per kind at most, keyed as the client reads them.
assemblage = {"week": [{"id": 1, "it": 1, "ii": weapons[20]["w_id"], "d": "Twice the kills this week"},
                       {"id": 2, "it": 3, "ii": wears[5]["w_id"], "d": "The look of the season"},
                       {"id": 3, "it": 9, "ii": 3, "d": "The whole set, one price"}],
              "assemblage": sets}

# [SECTION] bank
# (lowest level, highest level, sale start, sale end or None)
PACK_WINDOWS = [(1, 99, "2024-01-01 00:00:00", None), (1, 10, "2024-01-01 00:00:00", "2030-12-31 23:59:59"),
                (10, 40, "2025-06-01 12:00:00", "2031-06-30 18:00:00"), (20, 99, "2020-01-01 00:00:00",
                "2021-01-01 00:00:00"), (5, 60, "2099-01-01 00:00:00", None), (1, 99, "bad date", "2030-01-01 00:00:00")]


def pack_entries(i):
    entries = [{"it": 1, "id": weapons[30 + i]["w_id"], "v": 1},
               {"it": 3, "id": wears[40 + i]["w_id"], "v": 1},
               {"it": 20, "id": 0, "v": 5000 * i}]
    extra = [{"it": 2, "id": enhancers[i]["e_id"], "v": 1}, {"it": 4, "id": taunts[i]["t_id"], "v": 1},
             {"it": 5, "id": blueprints[i]["i"], "v": 5}, {"it": 7, "id": grenades[i]["id"], "v": 10},
             {"it": 21, "id": 0, "v": 50 * i}]
    return entries + extra[:i]


bank = {
    "bpack": [{"i": i, "t": 1, "l": lo, "lM": hi, "sD": start, **({"eD": end} if end else {}),
               "il": json.dumps(pack_entries(i), separators=(",", ":")),
               "d": 20, "ord": 7 - i, "dis": "", "p": i == 1,
               # Only the last is sold by the platform's store; the others for gems.
               "sn": "" if i < len(PACK_WINDOWS) else f"pack_{i}",
               "sc": price(next(sc_ids), 0, 100 * i), "psc": price(next(sc_ids), 0, 150 * i)}
              for i, (lo, hi, start, end) in enumerate(PACK_WINDOWS, 1)],
    "bmon": [{"i": i, "l": 5 * (i - 1), "d": 10 if i == 5 else 0, "p": 1 if i == 3 else 0,
              "sc": price(next(sc_ids), 0, 10 * i), "rsc": price(next(sc_ids), 1000 * i * i, 0),
              "psc": no_price(), "prsc": no_price()} for i in range(1, 7)],
    "bgem": [{"i": i, "sn": f"gems_{i}", "e": 0 if i == 6 else 1, "o": [3, 1, 2, 2, 5, 4][i - 1],
              "d": 10 if i == 4 else 0, "p": i == 3,
              "rd": 0.0, "rsc": price(next(sc_ids), 0, [100, 550, 1200, 2500, 6500, 14000][i - 1]),
              "prsc": no_price()} for i in range(1, 7)],
    "prem": [{"i": i, "e": True, "o": 4 - i, "d": 0 if i < 3 else 15, "p": i == 2,
              "sc": price(next(sc_ids), 0, [50, 120, 300][i - 1]), "psc": no_price()}
             for i in range(1, 4)],
}

# [SECTION] chest drops (the backend's own table, not sent to the client)
bp_weapon = [b["i"] for b in blueprints if b["it"] == 1]
bp_wear = [b["i"] for b in blueprints if b["it"] == 3]
chest_kinds = {}
for record in chests:
    ch_id, kind = record["i"], record["t"]
    drops = [{"t": 1, "i": 0, "min": 50 * kind, "max": 150 * kind},
             {"t": 3, "i": 0, "min": 10 * kind, "max": 40 * kind}]
    if kind >= 3:
        drops += [{"t": 2, "i": 0, "min": kind, "max": 3 * kind},
                  {"t": 10, "i": enhancers[kind]["e_id"], "min": 86400, "max": 86400},
                  {"t": 11, "i": taunts[kind]["t_id"], "min": 86400, "max": 259200},
                  {"t": 21, "i": bp_weapon[kind], "min": 1, "max": 5},
                  {"t": 20, "i": bp_wear[kind], "min": 1, "max": 5},
                  {"t": 24, "i": grenades[kind % len(grenades)]["id"], "min": 1, "max": 3}]
    if kind >= 5:
        drops += [{"t": 22, "i": weapons[20 + kind]["w_id"], "min": 1, "max": 1},
                  {"t": 23, "i": wears[30 + kind]["w_id"], "min": 1, "max": 1},
                  {"t": 25, "i": weapons[25 + kind]["w_id"], "min": 86400, "max": 604800}]
    chest_kinds[str(ch_id)] = {"draws": min(3, 1 + kind // 2), "drops": drops}
chest_drops = {"wallet": {"money": 20000, "gems": 300, "exp": 0},
               "start": [{"slot": 1, "id": 2}, {"slot": 2, "id": 3}, {"slot": 3, "id": 8}],
               "offered": [r["i"] for r in chests if r["iS"] == 1],
               "kinds": chest_kinds}
(OUT.parent / "chest_drops.json").write_text(json.dumps(chest_drops, indent=1) + "\n", encoding="utf-8")

# [SECTION] base lists
ABILITY_KEYS = ["cdef", "cheal", "cspd", "wrap", "wcrit", "wam", "wacc", "wrel"]
abilities = []
for i, key in enumerate(ABILITY_KEYS, start=1):
    for level in range(1, 6):
        abilities.append({"i": i, "l": level, "v": json.dumps({key: 2 * level}),
                          "ord": i, "nlvl": level * 4, "ena": 1,
                          "sc": price(next(sc_ids), 1500 * level, 0)})
achievements = []
for tid in range(1, 16):
    for level in range(1, 4):
        achievements.append({"id": tid * 10 + level, "i": str(tid * 1000 + level),
                             "v": 10 * level ** 2, "r": 100 * level, "ul": 0, "rT": 1,
                             "ena": True})
quests = [{"i": 250, "c": "250", "v": 1, "t": "", "nl": 0, "rT": 1, "rV": 500}]
# Code ids TT WW NNNN MM BB GG (type, weapon or item kind, number, map or extra, hit zone,
# game mode) with their targets: kills (any, in flag battles, to the cabin, in team battles,
# to the engine), flag and control-point points, a weapon bought, a taunt played.
QUEST_CODES = [(1000000000000, 5), (1000000000004, 5), (1000000003200, 5), (2000004000004, 20),
               (2000005000008, 20), (3010000000000, 1), (5040000000000, 3), (1000000000002, 10),
               (2000005000000, 20), (1000000001600, 5)]


def quest(i):
    code, target = QUEST_CODES[(i - 1) % len(QUEST_CODES)]
    rng.choice([5, 10, 20])  # the former target's draw: the later draws stay as they were
    return {"i": i, "c": str(code), "v": target, "t": "", "nl": 0, "rT": rng.choice([1, 2]),
            "rV": rng.choice([200, 300, 500])}


quests += [quest(i) for i in range(1, 31)]
# Modes are MapMode flags: DM 1, TDM 2, CTF 4, CP 8, ZOMBIE 64 (zombie opens at level 10
# on the client). "TestRange" is disabled: only testers see it.
# (system name, modes, player counts, default count index, enabled, level)
SMALL, LARGE = "4,6,8,10,12", "6,8,10,12,14,16"
MAPS = [("Bit_map_02", 3, SMALL, 2, True, 0), ("CapeTown_02", 7, LARGE, 3, True, 0),
        ("OilPlant_02", 15, LARGE, 3, True, 0), ("Harbour", 3, SMALL, 2, True, 0),
        ("Factory", 11, SMALL, 2, True, 5), ("Desert", 67, LARGE, 4, True, 10),
        ("Snow", 67, SMALL, 2, True, 15), ("Station", 9, LARGE, 3, True, 20),
        ("TestRange", 3, "2,4", 0, False, 0)]
maps = [{"i": i, "n": name, "m": modes, "p": counts, "dp": dp, "ena": ena, "nlvl": nlvl}
        for i, (name, modes, counts, dp, ena, nlvl) in enumerate(MAPS, start=1)]
front = [{"i": 10, "v": "50"}, {"i": 20, "v": "15000"}, {"i": 30, "v": "1000"},
         {"i": 50, "v": "250"}, {"i": 110, "v": json.dumps({"vcur": 50000, "rcur": 0})},
         {"i": 112, "v": "10"}, {"i": 113, "v": "5"}]
base_lists = {"ach": achievements, "abil": abilities, "dquest": quests, "maps": maps, "cnf": front}

for name, data in [("shop", shop), ("assemblage", assemblage), ("bank", bank),
                   ("base", base_lists)]:
    path = OUT / f"{name}.json"
    path.write_text(json.dumps(data, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")

total = sum(len(x) for x in (weapons, parts, wears, taunts, enhancers, grenades, boosters))
print(f"{total} shop items, {len(blueprints)} blueprints, {len(sets)} sets -> {OUT}")
