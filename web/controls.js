// SPDX-License-Identifier: MIT
// The page's controls, keys and dialogs, bound to the explorer (app.js): every control reaches
// a function there, and sync() shows the grid's state on them. The panels are modal dialogs that
// take the focus when they open and give it back when they close.
(function (root) {
    "use strict";
    const $ = (id) => document.getElementById(id);
    let app = null, S = null;

    // ---- dialogs ----

    const DIALOGS = { paste: "pastepanel", atlas: "atlaspanel", census: "censuspanel", help: "helppanel" };
    // Names of census files, as the renderer writes them; any other dropped file is a pattern.
    const CENSUS_NAME = /\.(csv|json|sqlite|sqlite3|db)$/i;
    const returnTo = new Map();  // dialog -> the element that had the focus before it opened

    function openDialog(name) {
        const dialog = $(DIALOGS[name]);
        if (dialog.open) return dialog;
        closeDialogs();
        returnTo.set(dialog, document.activeElement);
        dialog.hidden = false;
        dialog.showModal();
        const first = dialog.querySelector("[autofocus]") || dialog.querySelector("button, input, textarea, select");
        if (first) first.focus();
        return dialog;
    }

    function toggleDialog(name) {
        if ($(DIALOGS[name]).open) $(DIALOGS[name]).close();
        else openDialog(name);
    }

    function closeDialogs() {
        for (const id of Object.values(DIALOGS)) if ($(id).open) $(id).close();
    }

    // The name of the dialog open, or null.
    function dialogOpen() {
        for (const name of Object.keys(DIALOGS)) if ($(DIALOGS[name]).open) return name;
        return null;
    }

    function bindDialogs() {
        for (const id of Object.values(DIALOGS)) {
            const dialog = $(id);
            dialog.addEventListener("close", () => {
                dialog.hidden = true;
                const back = returnTo.get(dialog);
                returnTo.delete(dialog);
                if (back && back.isConnected && typeof back.focus === "function") back.focus();
                else $("view").focus();
            });
            dialog.querySelectorAll(".close").forEach((b) => { b.onclick = () => dialog.close(); });
        }
    }

    // ---- the state on the controls ----

    function sync() {
        if (!S.grid || !S.engine) return;
        const rule = $("rule");
        if (document.activeElement !== rule) rule.value = S.engine.ruleDigits(S.ruleBits);
        $("rulebs").textContent = S.engine.ruleBs(S.ruleBits);
        $("rulebar").querySelectorAll("button").forEach((button) => {
            const entry = button.dataset.entry;
            const on = entry === "m" ? S.mirror : ((S.ruleBits >> Number(entry)) & 1) === 1;
            button.setAttribute("aria-pressed", on ? "true" : "false");
        });
        if (document.activeElement !== $("size")) $("size").value = String(S.size);
        $("start").value = S.start.kind;
        $("seedlabel").hidden = S.start.kind !== "seed";
        if (S.start.kind === "seed" && document.activeElement !== $("seed")) $("seed").value = S.start.seed;
        $("play").textContent = S.playing ? "Pause" : "Run";
        $("play").setAttribute("aria-pressed", S.playing ? "true" : "false");
        $("back").disabled = S.grid.history === 0;
        $("undo").disabled = S.undo.length === 0;
        $("speed").value = S.speed;
        $("theme").value = S.theme;
        $("trails").value = S.trails;
        $("draw").setAttribute("aria-pressed", app.view().tool === "draw" ? "true" : "false");
    }

    function buildRuleBar() {
        const bar = $("rulebar");
        for (const entry of ["0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "m"]) {
            const button = document.createElement("button");
            button.type = "button";
            button.dataset.entry = entry;
            button.textContent = entry === "m" ? "M" : entry;
            button.title = entry === "m" ? "mirror boundary (M)" : "block sum " + entry + " gives a live cell (" + entry + ")";
            button.setAttribute("aria-label", entry === "m" ? "mirror boundary" : "block sum " + entry);
            button.setAttribute("aria-pressed", "false");
            button.addEventListener("click", () => {
                if (entry === "m") app.setMirror(!S.mirror);
                else app.setRule(S.ruleBits ^ (1 << Number(entry)));
            });
            bar.appendChild(button);
        }
    }

    // The rule field's text: its m turns mirror mode on; without one the mirror stays as it is.
    function readRule(text) {
        const parsed = S.grid.parseRule(text.trim(), null);
        return { bits: parsed.bits, mirror: parsed.mirror || S.mirror };
    }

    function setTool(tool) {
        app.view().tool = tool;
        $("view").classList.toggle("drawing", tool === "draw");
        sync();
    }

    function faster(by) {
        const at = app.SPEEDS.indexOf(S.speed);
        S.speed = app.SPEEDS[Math.min(app.SPEEDS.length - 1, Math.max(0, at + by))];
        sync();
    }

    function fullscreen() {
        const stage = $("stage");
        if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
        else if (stage.requestFullscreen)
            stage.requestFullscreen().catch((error) => app.showMessage("Fullscreen was refused: " + error.message, true));
    }

    function zoomBy(factor) {
        const v = app.view();
        v.zoomAt(factor, v.canvas.width / 2, v.canvas.height / 2);
    }

    function placeFromPanel() {
        if (app.placePattern($("rletext").value, $("symmetrize").checked, $("keeprule").checked)) $("pastepanel").close();
    }

    function bind(explorer) {
        app = explorer;
        S = app.S;
        buildRuleBar();
        bindDialogs();
        const click = (id, f) => { $(id).addEventListener("click", f); };
        click("play", () => app.setPlaying(!S.playing));
        click("step", app.step);
        click("back", app.stepBack);
        click("restart", app.backToStart);
        click("undo", app.undo);
        click("draw", () => setTool(app.view().tool === "draw" ? "pan" : "draw"));
        click("invert", () => app.edit(0));
        click("centre", () => app.edit(1));
        click("dual", () => app.edit(2));
        click("random", () => app.edit(3));
        click("zoomout", () => zoomBy(1 / 1.5));
        click("zoomin", () => zoomBy(1.5));
        click("fit", () => app.view().fit());
        click("fullscreen", fullscreen);
        $("speed").addEventListener("change", () => { S.speed = $("speed").value; S.credit = 0; });
        $("theme").addEventListener("change", () => app.setLook($("theme").value, S.trails));
        $("trails").addEventListener("change", () => app.setLook(S.theme, $("trails").value));
        $("rule").addEventListener("change", () => {
            try {
                const rule = readRule($("rule").value);
                app.regrow(S.size, rule.bits, rule.mirror, S.start, S.playing ? S.grid.generationBig : S.target);
            } catch (error) {
                app.showMessage("The rule was not changed: " + error.message);
                $("rule").value = S.engine.ruleDigits(S.ruleBits);
            }
        });
        // A pattern start is re-placed on the new grid where the link's RLE puts it: centred. The
        // engine reads the size as typed (an even one is the next odd one).
        $("size").addEventListener("change", () => app.newStart($("size").value, S.start));
        $("start").addEventListener("change", () => {
            const kind = $("start").value;
            if (kind === "pattern") {
                if (S.start.kind !== "pattern") openDialog("paste");
                sync();
                return;
            }
            app.newStart(S.size, { kind: kind, seed: $("seed").value.trim() || "1", rle: "", notes: null });
        });
        $("seed").addEventListener("change", () =>
            app.newStart(S.size, { kind: "seed", seed: $("seed").value.trim(), rle: "", notes: null }));
        click("open", () => $("file").click());
        $("file").addEventListener("change", () => {
            const file = $("file").files[0];
            if (file) app.readPatternFile(file, $("symmetrize").checked, $("keeprule").checked);
            $("file").value = "";
        });
        click("paste", () => openDialog("paste"));
        click("place", placeFromPanel);
        click("savepng", () => app.savePng(Number($("scale").value)));
        click("savegif", () => app.saveGif($("gifgens").value, Number($("scale").value), Number($("gifdelay").value)));
        click("saverle", app.saveRle);
        click("share", app.shareLink);
        click("atlasbutton", openAtlas);
        click("atlasgo", () => { $("atlasprogress").textContent = app.growAtlas($("atlassize").value, $("atlasgens").value, $("atlasmirror").checked); });
        click("helpbutton", () => toggleDialog("help"));
        click("censusbutton", () => openDialog("census"));
        click("censusopen", () => $("censusfile").click());
        $("censusfile").addEventListener("change", () => {
            const file = $("censusfile").files[0];
            if (file) app.census().load(file);
            $("censusfile").value = "";
        });
        click("message", app.clearMessage);
        bindDrops();
        window.addEventListener("resize", () => app.view().resized());
        window.addEventListener("hashchange", () => app.openLink(location.hash));
        document.addEventListener("keydown", onKey);
        sync();
    }

    function openAtlas() {
        openDialog("atlas");
        const atlas = app.atlas();
        if (!atlas.request) $("atlasprogress").textContent = app.growAtlas($("atlassize").value, $("atlasgens").value, $("atlasmirror").checked);
    }

    // A file or pattern text dropped anywhere on the page is placed, and a census file (by its
    // name, or any file while the census panel is open) is opened there; a drop the page did not
    // take would make the browser open the file instead of the page. Text dropped into a text box
    // goes into the box, as usual.
    function bindDrops() {
        const intoTextBox = (event) => !!event.target.closest && !!event.target.closest("textarea, input") &&
            !Array.from(event.dataTransfer.types).includes("Files");
        document.addEventListener("dragover", (event) => {
            if (!intoTextBox(event)) event.preventDefault();
        });
        document.addEventListener("drop", (event) => {
            if (intoTextBox(event)) return;
            event.preventDefault();
            const file = event.dataTransfer.files[0];
            const text = file ? "" : event.dataTransfer.getData("text/plain");
            if (file && (CENSUS_NAME.test(file.name) || dialogOpen() === "census")) {
                openDialog("census");
                app.census().load(file);
            } else if (file) app.readPatternFile(file, $("symmetrize").checked, $("keeprule").checked);
            else if (text) app.placePattern(text, $("symmetrize").checked, $("keeprule").checked);
        });
    }

    // ---- keys ----

    // Where a key belongs to the element with the focus: typing in a field, and Enter or Space on a
    // button, a link or a list, which press or open it.
    function keyOfFocus(event) {
        const target = event.target;
        if (!target || !target.closest) return false;
        if (target.closest("input, textarea, select")) return true;
        return (event.key === "Enter" || event.key === " ") && !!target.closest("button, a[href], summary");
    }

    function onKey(event) {
        if (keyOfFocus(event)) {
            if (event.key === "Escape" && event.target.blur && !dialogOpen()) event.target.blur();
            return;
        }
        const key = event.key;
        if ((event.ctrlKey || event.metaKey) && !event.altKey && (key === "z" || key === "Z") && !dialogOpen()) {
            app.undo();
            event.preventDefault();
            return;
        }
        if (event.ctrlKey || event.metaKey || event.altKey) return;
        // With a dialog open only its own keys count (Escape closes it; ? the help).
        const open = dialogOpen();
        if (open) {
            if ((key === "?" || key === "h" || key === "H") && open === "help") {
                toggleDialog("help");
                event.preventDefault();
            }
            return;
        }
        const v = app.view(), w = v.canvas.width, h = v.canvas.height, pan = Math.max(w, h) / 10;
        let done = true;
        if (key >= "0" && key <= "9" && key.length === 1) app.setRule(S.ruleBits ^ (1 << Number(key)));
        else if (key === "m" || key === "M") app.setMirror(!S.mirror);
        else if (key === "i" || key === "I") app.edit(0);
        else if (key === "e" || key === "E") app.edit(1);
        else if (key === "d" || key === "D") app.edit(2);
        else if (key === "x" || key === "X") app.edit(3);
        else if (key === "u" || key === "U") app.undo();
        else if (key === "p" || key === "P") setTool(v.tool === "draw" ? "pan" : "draw");
        else if (key === "b" || key === "B" || key === "Backspace") app.stepBack();
        else if (key === " ") app.step();
        else if (key === "Enter") app.setPlaying(!S.playing);
        else if (key === "Home") app.backToStart();
        else if (key === "[") faster(-1);
        else if (key === "]") faster(1);
        else if (key === "+" || key === "=") v.zoomAt(1.5, w / 2, h / 2);
        else if (key === "-" || key === "_") v.zoomAt(1 / 1.5, w / 2, h / 2);
        else if (key === "F" && event.shiftKey) fullscreen();
        else if (key === "f" || key === "F") v.fit();
        else if (key === "ArrowLeft") v.panBy(pan, 0);
        else if (key === "ArrowRight") v.panBy(-pan, 0);
        else if (key === "ArrowUp") v.panBy(0, pan);
        else if (key === "ArrowDown") v.panBy(0, -pan);
        else if (key === "a" || key === "A") openAtlas();
        else if (key === "?" || key === "h" || key === "H") toggleDialog("help");
        else done = false;
        if (done) event.preventDefault();
    }

    root.VexilantControls = { bind: bind, sync: sync, dialogOpen: dialogOpen, closeDialogs: closeDialogs,
        open: openDialog };
})(window);
