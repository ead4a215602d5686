// SPDX-License-Identifier: MIT
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <stdexcept>

#include "firmware/identity_image.h"
#include "main/tool/commands.h"
#include "main/tool/tool_io.h"

namespace yfs::tool {

// Registers the make-image command, whose options fill an image recipe, and writes the image made
// from it. Values for the optional parts are collected as plain strings beside the recipe and
// copied into it by the callback when they are not empty. A refused recipe or a failed write ends
// as one message on standard error and exit status 1.
void AddMakeImageCommand(CLI::App& app, int& exitCode)
{
    struct SOptions {
        std::string Output;
        SIdentityImageRecipe Recipe;
        std::string Dc, HwField, HwBlock, Second;
    };
    // CLI11 keeps references to these members and writes them during parsing, so the object must
    // outlive this function; the callback's copy of the pointer sees to that.
    auto o = std::make_shared<SOptions>();
    CLI::App* cmd = app.add_subcommand("make-image", "make a raw demo or test firmware image with a given identity");
    cmd->add_option("-o,--output", o->Output, "raw image file to write")->required();
    // A switch that is not given leaves its member alone, so the recipe's own initial value stays
    // in force.
    cmd->add_option("--size", o->Recipe.Size, "image size in bytes");
    cmd->add_option("--template-offset", o->Recipe.TemplateOffset, "offset of the INQUIRY template");
    cmd->add_option("--model", o->Recipe.Model, "24-character model: vendor (8) and product (16)")->required();
    cmd->add_option("--revision", o->Recipe.Revision, "4-character revision")->required();
    cmd->add_option("--vendor-info", o->Recipe.VendorInfo, "6-character vendor info after the template");
    cmd->add_option("--template-hardware-id", o->Recipe.TemplateHardwareId, "2-character hardware ID in the template");
    cmd->add_option("--dc", o->Dc, "vendor info in a \"DC\" block in front of the template");
    cmd->add_option("--hw-field", o->HwField, "hardware ID in an \"HW\" field in front of the template");
    cmd->add_option("--hw-block", o->HwBlock, "hardware ID in a hardware-ID block");
    cmd->add_option("--hw-block-offset", o->Recipe.HardwareIdBlockOffset, "offset of the hardware-ID block");
    cmd->add_option("--second-revision", o->Second, "revision in a second template (MTK6 firmware)");
    cmd->add_option("--seed", o->Recipe.Seed, "seed of the filler bytes");
    cmd->callback([o, &exitCode] {
        SIdentityImageRecipe recipe = o->Recipe;
        // An empty string counts as not given: --dc "" leaves the recipe's field as it was. The
        // same holds for the three below.
        if (!o->Dc.empty()) recipe.DcVendorInfo = o->Dc;
        if (!o->HwField.empty()) recipe.HwFieldId = o->HwField;
        if (!o->HwBlock.empty()) recipe.HardwareIdBlockId = o->HwBlock;
        if (!o->Second.empty()) recipe.SecondRevision = o->Second;
        std::string error;
        try {
            // The image is made before the write is called, so a recipe refused with an exception
            // leaves an existing output file untouched.
            error = WriteFileAtomically(o->Output, MakeIdentityImage(recipe), 0644);
        } catch (const std::invalid_argument& e) {
            error = e.what();
        }
        if (!error.empty()) std::fprintf(stderr, "yfs-tool make-image: %s\n", error.c_str());
        exitCode = error.empty() ? 0 : 1;
    });
}

}  // namespace yfs::tool
