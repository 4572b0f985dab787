#include "shell.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
// readline's header needs FILE declared first.
#include <readline/readline.h>

#include "completion.h"
#include "knobctl.h"
#include "linehistory.h"

namespace {

// The shell's interpreter and config id, for readline's idle hook.
Knobctl* shellKnobctl = nullptr;
int shellConfigID = 0;

// Called by readline about ten times a second while it waits for a key.
int TakeSlotChange()
{
    if (!shellKnobctl->FollowSlotPending())
        return 0;
    // The lines go above the line being edited, which is drawn again
    // after them under the new prompt.
    const int point = rl_point;
    char* edited = rl_copy_text(0, rl_end);
    rl_save_prompt();
    rl_replace_line("", 0);
    rl_redisplay();
    std::fputs("\r", rl_outstream ? rl_outstream : stdout);
    shellKnobctl->FollowSlot();
    rl_restore_prompt();
    rl_set_prompt(Prompt(shellConfigID, shellKnobctl->ModelName().c_str()).c_str());
    rl_replace_line(edited, 0);
    rl_point = point;
    std::free(edited);
    rl_on_new_line();
    rl_redisplay();
    return 0;
}

} // namespace

std::string Prompt(int configID, const char* modelName)
{
    return "config " + std::to_string(configID) + " (" + modelName + ")# ";
}

void RunInteractive(Knobctl& knobctl, int configID)
{
    rl_readline_name = "knobctl";
    rl_attempted_completion_function = AttemptedCompletion;
    shellKnobctl = &knobctl;
    shellConfigID = configID;
    // Only while a person types: with a hook, readline takes the end of a
    // piped script for an empty line.
    if (isatty(fileno(rl_instream ? rl_instream : stdin)))
        rl_event_hook = TakeSlotChange;
    for (;;) {
        knobctl.FollowSlot();
        const std::string prompt = Prompt(configID, knobctl.ModelName().c_str());
        char* input = readline(prompt.c_str());
        if (!input)
            break;
        // Taken whole, however long.
        const std::string line = RecordLine(input);
        std::free(input);
        knobctl.ExecuteCommand(line.c_str());
    }
    rl_event_hook = nullptr;
    shellKnobctl = nullptr;
}
